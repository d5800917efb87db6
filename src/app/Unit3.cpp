/*
 * Ties the About window's one button to closing the window.
 */
#include "Unit3.h"

#include "Unit3.form.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(winui::Application& app) : Form(app, kForm3, kForm3Controls) {
    At(Form3Row::Button1).OnClick = [this] { Button1Click(); };
}

// "Закрыть".
void TForm3::Button1Click() { Close(); }
