#pragma once

#include "kestro/shell/game_screen.h"

namespace kestro {

// The hunt's leaderboard panel; it only shows and hides.
class LeaderboardScreen : public GameScreen {};

}  // namespace kestro
