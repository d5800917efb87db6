#include "Unit2.h"

#include "../base/Paths.h"
#include "../profile/SafeProfileSave.h"
#include "../profile/SettingsFileLock.h"
#include "SettingsSafety.h"
#include "Unit2.form.h"
#include "Unit3.h"

TForm2* Form2 = nullptr;

static_assert(std::size(kSlotLayouts) == kSlotCount);
static_assert(std::size(kForm2PageNames) == kSlotCount + 1);

std::vector<winui::ControlSpec> Form2Controls() {
    using winui::ControlKind;
    std::vector<winui::ControlSpec> rows(std::begin(kForm2Frame), std::end(kForm2Frame));
    const char* notebook = kForm2Frame[0].name;
    rows.push_back({ControlKind::Page, kForm2PageNames[0], notebook, 0, 0, 0, 0, kOptionsPageCaption});
    for (int page = 2; page <= kSlotCount + 1; ++page) {
        for (const Slot& slot : kSlots) {
            if (slot.page == page)
                rows.push_back({ControlKind::Page, kForm2PageNames[page - 1], notebook, 0, 0, 0, 0, slot.pageCaption});
        }
    }
    rows.push_back(kForm2GroupBox);
    for (const Slot& slot : kSlots) {
        const SlotLayout& at = kSlotLayouts[slot.number - 1];
        rows.push_back({ControlKind::CheckBox, at.checkBox, kForm2GroupBox.name, at.checkLeft, at.checkTop,
                        at.checkWidth, kCheckBoxHeight, slot.checkBoxCaption, slot.number - 1});
    }
    for (const Slot& slot : kSlots) {
        const SlotLayout& at = kSlotLayouts[slot.number - 1];
        const char* page = kForm2PageNames[slot.page - 1];
        rows.push_back({ControlKind::Label, at.label, page, at.labelLeft, at.labelTop, at.labelWidth, kPromptHeight,
                        slot.prompt, -1, true});
        rows.push_back({ControlKind::Edit, at.edit, page, at.editLeft, at.editTop, at.editWidth, kPathFieldHeight,
                        nullptr, 0});
    }
    return rows;
}

static_assert(kForm2RowCount == 2 + (kSlotCount + 1) + 1 + 3 * kSlotCount);

TForm2::TForm2(winui::Application& app) : Form(app, kForm2, Form2Controls(), kForm2Menu) {
    At(Form2Row::Button1).OnClick = [this] { Button1Click(); };
    Menu()->At(Form2MenuRow::N4).OnClick = [this] { N4Click(); };
    Menu()->At(Form2MenuRow::N9).OnClick = [this] { N9Click(); };
    Invoke([this] { FormCreate(); });
}

winui::Control& TForm2::CheckBox(int slot) const { return At(Form2Row::CheckBox(slot)); }

winui::Control& TForm2::Edit(int slot) const { return At(Form2Row::Edit(slot)); }

SlotStates TForm2::CurrentSlotStates() const {
    SlotStates states;
    for (const Slot& slot : kSlots) states[slot.number - 1] = {CheckBox(slot.number).Checked(), Edit(slot.number).Text()};
    return states;
}

void TForm2::FormCreate() {
    const SlotStates states = LoadSettings();
    for (const Slot& slot : kSlots) {
        Edit(slot.number).SetText(states[slot.number - 1].path);
        CheckBox(slot.number).SetChecked(states[slot.number - 1].enabled);
    }
}

void TForm2::FormDestroy() { SaveSettings(CurrentSlotStates()); }

// Under the lock that other copies of the program take for the same file.
// A file that is there but cannot be read gives the defaults, and this copy
// remembers not to take them for the user's values at exit.
SlotStates TForm2::LoadSettings() {
    const SettingsLocation settings = LocateSettingsFile();
    settingsPath_ = settings.path;
    settingsUsable_ = settings.usable;
    fileSeen_ = false;
    if (settings.usable) {
        const profile::SettingsFileLock lock(kSettingsLockPrefix, settingsPath_);
        if (lock.Held() && SettingsFileReadable(settingsPath_)) {
            shown_ = ReadSlotStates(profile::IniFile(settingsPath_));
            fileSeen_ = true;
            return shown_;
        }
    }
    shown_ = SlotStates{};
    return shown_;
}

// Every value as the controls hold it, as always, when the file was read at
// start. When it was not, the file is read now and only what the user
// changed goes over it; a file that still cannot be read, a file whose place
// is not known for sure, or a lock not had in time, is left as it is and the
// user is told.
void TForm2::SaveSettings(const SlotStates& current) {
    const profile::SettingsFileLock lock(kSettingsLockPrefix, settingsPath_);
    const bool readable = SettingsFileReadable(settingsPath_);
    if (!settingsUsable_ || !lock.Held() || (!fileSeen_ && !readable))
        profile::RefuseWrite(settingsPath_);
    const profile::IniFile file(settingsPath_);
    WriteSlotStates(file, fileSeen_ ? current : KeepUnseenValues(ReadSlotStates(file), shown_, current));
}

// "ОК" below the notebook.
void TForm2::Button1Click() { Close(); }

// "Меню" > "Выход".
void TForm2::N4Click() { Close(); }

// "Help" > "О программе" (F1): the About window.
void TForm2::N9Click() { Form3->ShowModal(); }

std::string SettingsFilePath() { return LocateSettingsFile().path; }

SlotStates ReadSlotStates(const profile::IniFile& file) {
    SlotStates states;
    for (const Slot& slot : kSlots) states[slot.number - 1].path = file.ReadString(kSettingsSection, slot.pathKey, kDefaultPath);
    for (const Slot& slot : kSlots)
        states[slot.number - 1].enabled = file.ReadInteger(kSettingsSection, slot.flagKey, kDefaultFlag) != 0;
    return states;
}

// A path field can be given a line break (WM_SETTEXT keeps one in a single-line
// edit; pasting keeps only the first line). The profile functions write it raw,
// and the next read takes the rest as lines of their own: keys and sections
// injected, the value changed. So the value is cut where pasting would cut it.
static std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

void WriteSlotStates(const profile::IniFile& file, const SlotStates& states) {
    std::vector<profile::ProfileValue> values;
    for (const Slot& slot : kSlots) values.push_back({slot.pathKey, FirstLine(states[slot.number - 1].path)});
    for (const Slot& slot : kSlots) values.push_back({slot.flagKey, states[slot.number - 1].enabled ? "1" : "0"});
    profile::SaveProfileValues(file.Path(), kSettingsSection, values);
}
