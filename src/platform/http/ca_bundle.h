#pragma once

#include <string>

namespace kestro::platform {

// The CA bundle a platform trusts on top of the system store, whichever way the embedder gave
// it: the platform's own option when set, else the ca_bundle setting. The setting is made to
// name the same file, so every certificate check of the module (the HTTP client's, the media
// fetches', the module's own check of a server's certificate) trusts the same CAs.
std::string AdoptCaBundle(const std::string& platformOption);

}  // namespace kestro::platform
