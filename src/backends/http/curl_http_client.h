#pragma once

#include <memory>
#include <string>

#include "kestro/platform/http/http_client.h"

namespace kestro::backends::http {

// libcurl multi interface on a worker thread; certificates are always verified; https only
// unless the policy allows plain http; redirects are followed by the client itself, under the
// same address rules, never carrying the request's headers or body to another origin.
std::unique_ptr<platform::HttpClient> MakeCurlHttpClient(platform::HttpClientOptions options = {});

}  // namespace kestro::backends::http
