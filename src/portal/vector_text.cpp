/*
 * Turns optional document text into a vector, handing the parsing to OmbrixUtility and adding a
 * warning that names the key.
 */
#include "kestro/portal/vector_text.h"

#include "kestro/platform/engine/log.h"
#include "kestro/portal/document/ombrix_utility.h"

namespace kestro::Portal {

std::optional<glm::vec3> ReadVectorText(const std::optional<std::string>& text, std::string_view key) {
    if (!text) {
        engine::LogWarning(std::string(key) + " is missing; the scene's value stays");
        return std::nullopt;
    }
    // Text that is present but cannot be parsed gets its own wording, so the log tells it from a
    // missing key.
    auto value = OmbrixUtility::GetVector3FromString(*text);
    if (!value) engine::LogWarning(std::string(key) + " is not applied; the scene's value stays");
    return value;
}

}  // namespace kestro::Portal
