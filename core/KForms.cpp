/*
 * Keeps the installed forms service as a pointer it never deletes, and closes shown forms until
 * their number stops falling.
 */
#include "core/KForms.h"

namespace kv {

static TUserForms* gForms = nullptr;

TUserForms* UserForms() { return gForms; }
void SetUserForms(TUserForms* forms) { gForms = forms; }

void CloseAllShownForms()
{
    if (!gForms) return;
    int count = gForms->ShownFormCount();
    while (count > 0) {
        gForms->CloseFirstShownForm();
        const int now = gForms->ShownFormCount();
        if (now >= count) break;
        count = now;
    }
}

} // namespace kv
