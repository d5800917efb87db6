/*
 * Builds the options window from its fixed frame and the slot table, then carries slot states
 * between the settings and the controls. The constructor makes the controls, ties the handlers and
 * loads the settings into them; FormDestroy reads them back for the save. In between the controls
 * alone hold the user's edits, and CurrentSlotStates serves both the save and the launch run.
 */
#include "Unit2.h"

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
    // Searches the table for each page's slot, since pages do not follow slot order: slot 3 is on
    // page 4, slot 5 on page 5 and slot 4 on page 13. Each page from 2 to 13 needs exactly one
    // slot, or all later rows shift away from Form2Row.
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
    // Prompt and field go in as a pair because Form2Row steps by two: slot 1 has rows 28 and 29,
    // slot 4 rows 34 and 35.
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

// Two frame rows, 13 pages, the group box and three controls for each of 12 slots make 52.
static_assert(kForm2RowCount == 2 + (kSlotCount + 1) + 1 + 3 * kSlotCount);

TForm2::TForm2(winui::Application& app) : Form(app, kForm2, Form2Controls(), kForm2Menu) {
    At(Form2Row::Button1).OnClick = [this] { Button1Click(); };
    Menu()->At(Form2MenuRow::N4).OnClick = [this] { N4Click(); };
    Menu()->At(Form2MenuRow::N9).OnClick = [this] { N9Click(); };
    // Comes last: the base class has its rows and settings_ is constructed by the time the body
    // runs.
    Invoke([this] { FormCreate(); });
}

winui::Control& TForm2::CheckBox(int slot) const { return At(Form2Row::CheckBox(slot)); }

winui::Control& TForm2::Edit(int slot) const { return At(Form2Row::Edit(slot)); }

SlotStates TForm2::CurrentSlotStates() const {
    SlotStates states;
    for (const Slot& slot : kSlots) states[slot.number - 1] = {CheckBox(slot.number).Checked(), Edit(slot.number).Text()};
    return states;
}

void TForm2::ShowSlotStates(const SlotStates& states) {
    for (const Slot& slot : kSlots) {
        Edit(slot.number).SetText(states[slot.number - 1].path);
        CheckBox(slot.number).SetChecked(states[slot.number - 1].enabled);
    }
}

void TForm2::FormCreate() { ShowSlotStates(settings_.Load()); }

// The controls must still exist here, as their present contents are what is saved.
void TForm2::FormDestroy() { settings_.Save(CurrentSlotStates()); }

// "ОК" below the notebook.
void TForm2::Button1Click() { Close(); }

// "Меню" > "Выход".
void TForm2::N4Click() { Close(); }

// "Help" > "О программе" (F1): the About window.
void TForm2::N9Click() { Form3->ShowModal(); }
