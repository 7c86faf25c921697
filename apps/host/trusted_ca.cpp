/*
 * Joins the run's CA and the author's bundle into one PEM file and returns its path. A bundle that
 * cannot be used is left out and explained in note, which must therefore point to a string.
 */
#include "host/trusted_ca.h"

#include "kestro/platform/engine/settings.h"
#include "kestro/platform/storage/files.h"

namespace kestro::host {

std::string TrustedCaBundle(const std::filesystem::path& runCa, const std::string& authorBundle,
                            const std::filesystem::path& folder, std::string* note) {
    std::string pem;
    // A run CA that cannot be read counts as empty text here, without a note.
    if (!runCa.empty()) pem = platform::ReadTextFile(runCa).value_or("");
    if (!authorBundle.empty()) {
        std::string error;
        const auto added = platform::ReadTextFile(authorBundle, &error);
        if (!added || added->find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
            *note = std::string("CA bundle ") + authorBundle + " (setting " + engine::setting::kCaBundle + ") " +
                    (added ? "holds no PEM certificate" : "cannot be read: " + error) +
                    "; the module trusts the system store" + (runCa.empty() ? "" : " and the run's own CA") + " only";
        } else {
            // The added line break keeps the last line of the first PEM text from running into the
            // first line of the second.
            pem += (pem.empty() || pem.back() == '\n' ? "" : "\n") + *added;
        }
    }
    if (pem.empty()) return {};
    const auto file = folder / "trusted-ca.pem";
    if (!platform::WriteTextFileAtomic(file, pem)) {
        *note = "cannot write " + file.string() + "; the module trusts the run's own CA only";
        return runCa.string();
    }
    return file.string();
}

}  // namespace kestro::host
