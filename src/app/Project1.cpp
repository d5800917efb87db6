// The program: creates the three windows, runs until the main window
// closes, then runs their destroy handlers in reverse order (the options
// window's saves the settings) and ends; the windows go with the process.
#include <windows.h>

#include "../winui/Application.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    winui::Application* application = nullptr;
    try {
        application = &winui::Application::Create();
        application->CreateForm(Form1);
        application->CreateForm(Form2);
        application->CreateForm(Form3);
        application->Run();
    } catch (const std::exception& error) {
        // Only a window that cannot be created at all gets here. The forms
        // made by then end through the one exit all the same.
        ::MessageBoxA(nullptr, error.what(), nullptr, MB_OK | MB_ICONERROR);
        if (application) application->EndProcess(1);
        return 1;
    }
    application->EndProcess(0);
}
