/*
 * Keeps one application with Form1, Form2 and Form3 alive for the whole test run. The settings
 * file is read before the forms are made and, once they are gone, written back, or deleted if
 * there was none. App() may be called only between those two points.
 */
#include "ProgramWindows.h"

#include <gtest/gtest.h>

#include <memory>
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
        app_ = std::make_unique<winui::Application>();
        app_->CreateForm(Form1);
        app_->CreateForm(Form2);
        app_->CreateForm(Form3);
    }

    // The forms go first, so whatever they write on the way out is overwritten.
    void TearDown() override {
        app_->DestroyForms();
        app_.reset();
        if (previousSettings_) {
            testing_support::WriteFileBytes(SettingsFilePath(), *previousSettings_);
        } else {
            ::DeleteFileA(SettingsFilePath().c_str());
        }
    }

    winui::Application& App() const { return *app_; }

private:
    std::unique_ptr<winui::Application> app_;
    std::optional<std::string> previousSettings_;
};

// GoogleTest owns and deletes the environment; this pointer only borrows it.
ProgramWindows* const environment =
    static_cast<ProgramWindows*>(::testing::AddGlobalTestEnvironment(new ProgramWindows));

}  // namespace

winui::Application& App() { return environment->App(); }

}  // namespace program_windows
