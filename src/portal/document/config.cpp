/*
 * The first Config to awake becomes Instance; later ones leave it.
 */
#include "kestro/portal/document/config.h"

namespace kestro::Portal {

void Config::Awake() {
    if (!Instance) Instance = this;
}

}  // namespace kestro::Portal
