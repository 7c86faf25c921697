/*
 * Starts the checkpoints fetch for the launch's app id.
 */
#include "net/checkpoints_data_fetcher.h"

#include <utility>

#include "net/program_feed.h"
#include "shell/launch_keys.h"

namespace kestro {

void CheckpointsDataFetcher::OnEnable() {
    // exchange returns the previous value, so only the first enable gets past this line.
    if (std::exchange(activated_, true)) return;
    FetchOnEveryConfig(*this, &GamedayProgram::Endpoints::checkpointsServer, "?app_id=" + LaunchKeys::AppId(), {},
                       "checkpoints fetcher");
}

}  // namespace kestro
