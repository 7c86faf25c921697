#pragma once

#include "shell/game_screen.h"

// The hunt's leaderboard panel; it only shows and hides.
class LeaderboardScreen : public GameScreen {};
