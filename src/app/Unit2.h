// The options window: its check boxes and path fields are the slot state,
// loaded from the settings file when the window is created and saved to it
// when the window is destroyed.
#pragma once

#include <array>
#include <string>

#include "../winui/Application.h"
#include "../profile/IniFile.h"
#include "SlotTable.h"

class TForm2 : public winui::Form {
public:
    explicit TForm2(winui::Application& app);

    winui::Control& CheckBox(int slot) const;
    winui::Control& Edit(int slot) const;
    // What the controls hold right now.
    SlotStates CurrentSlotStates() const;

    void FormCreate();    // loads the settings into the controls
    void Button1Click();  // "ОК" below the notebook: close
    void N4Click();       // "Меню" > "Выход": close
    void N9Click();       // "Help" > "О программе" (F1): the About window

protected:
    void FormDestroy() override;

private:
    SlotStates LoadSettings();
    void SaveSettings(const SlotStates& current);

    std::string settingsPath_;
    bool settingsUsable_ = false;  // the executable's path was known whole
    SlotStates shown_;       // what the controls were given at load
    bool fileSeen_ = false;  // the load read the file (or found none)
};

extern TForm2* Form2;

inline constexpr char kSettingsFileName[] = "Options.ini";
inline constexpr char kSettingsSection[] = "tools";

// "Options.ini" in the folder of the running executable.
std::string SettingsFilePath();

// Every slot's path, then every slot's flag; defaults where the file has none.
SlotStates ReadSlotStates(const profile::IniFile& file);
// Every key every time, paths first, into a whole copy of the file that then
// replaces it (see SafeProfileSave.h); stops at the first refused write.
void WriteSlotStates(const profile::IniFile& file, const SlotStates& states);
