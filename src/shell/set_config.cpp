/*
 * One Awake call passes the deployment's client identifier to the launch keys.
 */
#include "kestro/shell/set_config.h"

#include "kestro/shell/deployment_defaults.h"
#include "kestro/shell/launch_keys.h"

namespace kestro {

void setConfig::Awake() { LaunchKeys::SetAppId(DeploymentDefaults::ClientId()); }

}  // namespace kestro
