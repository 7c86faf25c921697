/*
 * Starts the marker fetch for the launch's app id.
 */
#include "net/marker_data_fetcher.h"

#include <utility>

#include "net/program_feed.h"
#include "shell/launch_keys.h"

namespace kestro {

void MarkerDataFetcher::OnEnable() {
    // Only the first call sees false here; later enables return at once.
    if (std::exchange(activated_, true)) return;
    FetchOnEveryConfig(*this, &GamedayProgram::Endpoints::markerServer, "?app_id=" + LaunchKeys::AppId(), {},
                       "marker fetcher");
}

}  // namespace kestro
