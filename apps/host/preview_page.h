#pragma once

namespace kestro::host {

// The preview's page: plain HTML and JavaScript, built into the host.
extern const char* const kPreviewPage;

}  // namespace kestro::host
