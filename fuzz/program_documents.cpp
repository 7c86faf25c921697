// The game-day program's documents: the first byte picks the kind, the rest is the body.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kestro/net/checkpoints_data_fetcher.h"
#include "kestro/net/marker_data_fetcher.h"
#include "kestro/net/onboarding_fetcher.h"
#include "kestro/net/player_data_fetcher.h"
#include "kestro/net/program_config_model.h"
#include "kestro/net/user_profile_data_fetcher.h"
#include "mapping_check.h"

// Spreads one target over six record types: the first byte selects the type and the shared mapping
// check runs on what follows. An empty input has no selecting byte and is passed over, while a
// single byte gives an empty body that is still checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestro;
    if (size == 0) return 0;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The remainder gives each byte value a kind: 7 picks case 1. The divisor must match the
    // number of cases.
    switch (data[0] % 6) {
        case 0: fuzz::CheckMapping<GamedayProgram::ConfigModel>(body); break;
        case 1: fuzz::CheckMapping<CheckpointsDataModel>(body); break;
        case 2: fuzz::CheckMapping<MarkerDataModel>(body); break;
        case 3: fuzz::CheckMapping<OnboardingDataModel>(body); break;
        case 4: fuzz::CheckMapping<PlayerDataModel>(body); break;
        case 5: fuzz::CheckMapping<UserProfileDataModel>(body); break;
    }
    return 0;
}
