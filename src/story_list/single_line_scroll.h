#pragma once
// On a single-line text field: the text stays on one line, and once it is
// wider than the field it is shown from its end (where typing goes on), the
// start passing out of the field's left edge; the field clips it with a
// RectMask. A text that fits is shown from its start.
#include "platform/engine/component.h"

namespace vesk {

class SingleLineScroll : public Component {
protected:
    void Start() override;
    void LateUpdate() override;
};

}  // namespace vesk
