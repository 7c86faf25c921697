#include "platform/engine/ui.h"

namespace engine {

bool Button::Press() {
    if (!interactable || !isActiveAndEnabled()) return false;
    onClick.Invoke();
    return true;
}

}  // namespace engine
