#include "portal/document/config.h"

namespace Portal {

void Config::Awake() {
    if (!Instance) Instance = this;
}

}  // namespace Portal
