// The options window: its check boxes and path fields are the slot state,
// given the loaded settings when the window is created and handing them to
// the save when the window is destroyed (SlotSettings.h).
#pragma once

#include <array>
#include <string>

#include "../winui/Application.h"
#include "SlotSettings.h"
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
    void ShowSlotStates(const SlotStates& states);

    SlotSettings settings_;
};

extern TForm2* Form2;
