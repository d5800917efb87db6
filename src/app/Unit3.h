// The About window.
#pragma once

#include "../winui/Application.h"

class TForm3 : public winui::Form {
public:
    explicit TForm3(winui::Application& app);

    void Button1Click();  // "Закрыть": close
};

extern TForm3* Form3;
