/*
 * Decodes pictures for the texture cache while one process-wide byte counter tracks the pixels
 * still held. The header is read first, the side limit is checked next, and then the pixel bytes
 * are reserved from the budget before any decoding starts. Reserving first keeps two workers from
 * both spending the same remaining space. The reservation then travels with the decoded texture
 * and returns when its last owner lets go.
 */
#include "kestro/images/texture_budget.h"

#include <atomic>
#include <optional>
#include <utility>

#include "kestro/platform/engine/settings.h"
#include "kestro/platform/graphics/image_codec.h"

namespace kestro {
namespace {

// A phone in the middle of the range gives an app a few hundred megabytes before it is ended.
constexpr std::uint64_t kDefaultLimit = 256ull << 20;

// Relaxed ordering is enough for this counter, because no other data is published through it.
std::atomic<std::uint64_t>& HeldBytes() {
    static std::atomic<std::uint64_t> held{0};
    return held;
}

// A share of the budget, given back when it is destroyed.
class Share {
public:
    explicit Share(std::uint64_t bytes) : bytes_(bytes) {}
    // Emptying the source matters: its destructor still runs and must subtract 0, or the same
    // bytes would be given back twice and the unsigned counter would wrap.
    Share(Share&& other) noexcept : bytes_(std::exchange(other.bytes_, 0)) {}
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    ~Share() { HeldBytes().fetch_sub(bytes_, std::memory_order_relaxed); }

private:
    std::uint64_t bytes_;
};

std::optional<Share> Take(std::uint64_t bytes, std::uint64_t budget) {
    std::uint64_t held = HeldBytes().load(std::memory_order_relaxed);
    do {
        // Testing bytes first keeps the subtraction from wrapping. With a budget of 100 and 70
        // held, 30 still fits and 31 is refused.
        if (bytes > budget || held > budget - bytes) return std::nullopt;
    } while (!HeldBytes().compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
    return Share(bytes);
}

}  // namespace

std::uint64_t TextureBudget::Limit() {
    return engine::Settings::Current().GetWholeNumber(engine::setting::kMaxTextureBytes, kDefaultLimit);
}

std::uint64_t TextureBudget::Held() { return HeldBytes().load(std::memory_order_relaxed); }

BudgetedPicture DecodeWithinBudget(std::span<const std::uint8_t> bytes, int maxSide, std::uint64_t budget) {
    BudgetedPicture picture;
    const auto size = platform::ReadImageSize(bytes, &picture.error);
    if (!size) return picture;
    const std::uint64_t pixelBytes = std::uint64_t(size->width) * std::uint64_t(size->height) * 4;
    if (!platform::WithinSideLimit(*size, maxSide)) {
        platform::DecodeImage(bytes, &picture.error, maxSide);  // refused from the header, with that limit's reason
        return picture;
    }
    std::optional<Share> share = Take(pixelBytes, budget);
    if (!share) {
        picture.overBudget = std::to_string(size->width) + "x" + std::to_string(size->height) + " takes " +
                             std::to_string(pixelBytes) + " bytes, more than is left of the budget of " +
                             std::to_string(budget) + " bytes for the scene's pictures (" +
                             engine::setting::kMaxTextureBytes + ")";
        return picture;
    }
    auto texture = platform::DecodeImage(bytes, &picture.error, maxSide);
    // Returning here destroys share, so a failed decode gives its bytes back.
    if (!texture) return picture;
    // The texture's owners see the texture; the share lives, and is given back, with them.
    struct Holder {
        std::shared_ptr<engine::Texture> texture;
        Share share;
    };
    auto held = std::make_shared<Holder>(Holder{std::move(texture), std::move(*share)});
    // The aliasing pointer shows the texture but counts references on the Holder, which keeps the
    // share alive.
    picture.texture = std::shared_ptr<engine::Texture>(held, held->texture.get());
    return picture;
}

std::string OverBudgetLine(const std::string& address, const std::string& overBudget) {
    return "Picture not decoded: " + address + " (" + overBudget + "); counted as failed";
}

}  // namespace kestro
