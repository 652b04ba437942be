#pragma once
// The snackbar's band: drawn only while the snackbar has something to say,
// so an empty snackbar lays no dark strip over the bottom of a screen (the
// creation form's, the list's).
#include "platform/engine/component.h"

namespace vesk {

class Text;
class UIImage;

class SnackbarBand : public Component {
public:
    Text* label = nullptr;  // the snackbar's text
    UIImage* band = nullptr;

protected:
    void Start() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    void Apply();
};

}  // namespace vesk
