/*
 * Switches the band on or off to follow whether its label has text.
 */
#include "ui_kit/snackbar_band.h"

#include "platform/ui/ui_graphics.h"

namespace vesk {

void SnackbarBand::Apply() {
    if (!label || !band) return;
    const bool shown = !label->text().empty();
    if (band->enabled() != shown) band->setEnabled(shown);
}

}  // namespace vesk
