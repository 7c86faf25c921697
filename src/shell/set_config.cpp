/*
 * Stores the deployment's client identifier as the app id during Awake.
 */
#include "shell/set_config.h"

#include "shell/deployment_defaults.h"
#include "shell/launch_keys.h"

namespace kestro {

void setConfig::Awake() { LaunchKeys::SetAppId(DeploymentDefaults::ClientId()); }

}  // namespace kestro
