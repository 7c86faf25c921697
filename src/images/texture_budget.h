#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "kestro/platform/engine/texture.h"

namespace kestro {

// The pixels of every picture the texture cache has decoded and that is still held anywhere,
// against one budget for the whole scene (max_texture_bytes): a picture is counted from the
// moment its decode is allowed and let go when its last holder frees it. The limits on single
// transfers and sides bound each picture; this bounds their sum.
struct TextureBudget {
    // The setting's value, read on the main thread and handed to the workers that decode.
    static std::uint64_t Limit();
    // Bytes of the pictures held now.
    static std::uint64_t Held();
};

struct BudgetedPicture {
    std::shared_ptr<engine::Texture> texture;  // null when not decoded
    std::string error;                         // why the bytes are no usable picture
    std::string overBudget;                    // non-empty: a picture that was not decoded for the budget
};

// Reads the picture's size from its header and decodes it only when its pixels fit in what is
// left of `budget`; the texture then holds its share until it is freed. Safe on any thread.
BudgetedPicture DecodeWithinBudget(std::span<const std::uint8_t> bytes, int maxSide, std::uint64_t budget);

// The log line for a picture of `address` left undecoded for the budget.
std::string OverBudgetLine(const std::string& address, const std::string& overBudget);

}  // namespace kestro
