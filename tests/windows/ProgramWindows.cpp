#include "ProgramWindows.h"

#include <gtest/gtest.h>

#include <optional>

#include "../../src/app/Unit1.h"
#include "../../src/app/Unit2.h"
#include "../../src/app/Unit3.h"
#include "../common/Files.h"

namespace program_windows {

namespace {

class ProgramWindows : public ::testing::Environment {
public:
    void SetUp() override {
        if (testing_support::FileExists(SettingsFilePath()))
            previousSettings_ = testing_support::ReadFileBytes(SettingsFilePath());
        app_ = &winui::Application::Create();
        app_->CreateForm(Form1);
        app_->CreateForm(Form2);
        app_->CreateForm(Form3);
    }

    // The program's exit, all of it but the ExitProcess at its end: that is
    // left to this program's own end, once the file is back and the test
    // results are out. Nothing is destroyed before, as in the program.
    void TearDown() override {
        app_->RunDestroyHandlers();
        if (previousSettings_) {
            testing_support::WriteFileBytes(SettingsFilePath(), *previousSettings_);
        } else {
            ::DeleteFileA(SettingsFilePath().c_str());
        }
    }

    winui::Application& App() const { return *app_; }

private:
    winui::Application* app_ = nullptr;
    std::optional<std::string> previousSettings_;
};

// GoogleTest owns and deletes the environment; this pointer only borrows it.
ProgramWindows* const environment =
    static_cast<ProgramWindows*>(::testing::AddGlobalTestEnvironment(new ProgramWindows));

}  // namespace

winui::Application& App() { return environment->App(); }

}  // namespace program_windows
