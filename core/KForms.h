#pragma once
// What the interpreter core needs of the user forms: the list of shown forms
// and how to close them. The forms subsystem installs its implementation;
// without it no form is ever shown.
namespace kv {

class TUserForms {
public:
    virtual ~TUserForms() = default;
    virtual int ShownFormCount() const = 0;
    // Closes the first form of the list of shown forms (it leaves the list
    // unless it refuses to close).
    virtual void CloseFirstShownForm() = 0;
};

// The installed forms service, or nullptr.
TUserForms* UserForms();
void SetUserForms(TUserForms* forms);

// Closes every shown user form, first to last. A form that refuses to close
// ends the attempt instead of being asked again and again.
void CloseAllShownForms();

} // namespace kv
