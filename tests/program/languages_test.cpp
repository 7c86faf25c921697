/*
 * Checks how a stored locale chooses the language of the scene. The part before the dash becomes
 * the code, the code selects the French or the English records of the configuration, and those
 * fill the scene's texts and image addresses. StartWithLocale() stores the locale before Start()
 * and returns once the onboarding answer has been handled. The remaining tests cover refreshing
 * after a change and a scene without a configuration.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "hunt_fixture.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/program/lang_picker.h"
#include "kestro/program/language_manager.h"

namespace kestro::test {

namespace {

using kestro::test::HuntTest;

// Code and variant are kept apart because they can differ: "de-DE" has the code "de" but shows the
// "en" records.
struct LocaleCase {
    std::optional<std::string> locale;
    std::string code;
    std::string variant;  // "en" or "fr"
    std::string loading;
};

class LanguagesTest : public HuntTest, public ::testing::WithParamInterface<LocaleCase> {
protected:
    void StartWithLocale(const std::optional<std::string>& locale) {
        // With no locale given the key stays unset, which is how the default is tested.
        if (locale) world.store().SetString("feature_locale", *locale);
        ServeConfig();
        ServeMarkers({});
        ServeOnboarding(nlohmann::json::object());
        Start();
        // The text must match the logged spelling exactly. Waiting for it also ensures that the
        // onboarding request is on record before OnboardingQuery() looks for it.
        ASSERT_TRUE(Await([&] { return log().Contains("Onboaring fetched"); }));
    }
    std::string OnboardingQuery() const {
        for (const auto& request : server.Requests())
            if (request.path == "/onboarding") return request.query;
        return "";
    }
};

TEST_P(LanguagesTest, OnlyAnExactFrenchCodeChoosesFrench) {
    const LocaleCase& c = GetParam();
    StartWithLocale(c.locale);
    EXPECT_TRUE(log().Contains(c.code));
    EXPECT_EQ(Get<engine::Text>("LoadingText").text, c.loading);
    EXPECT_EQ(Get<GamedayProgram::ServerLoadImage>("Watermark").ImageURL, Url("/" + c.variant + "/watermark.png"));
    EXPECT_EQ(Get<GamedayProgram::ServerLoadImage>("CameraButtonArt").ImageURL,
              Url("/" + c.variant + "/btnCamera.png"));
    EXPECT_EQ(LanguageManager::Instance->playersDetail().at(0).name, c.variant == "fr" ? "Numéro 9" : "Number 9");
    // The onboarding request passes the code on as it is.
    EXPECT_EQ(OnboardingQuery(), "app_id=KTR_ODL&language=" + c.code);
}

// "FR-ca" shows that the case is kept and compared: the code stays "FR", which is not "fr", so the
// texts are English while the request still sends "FR".
INSTANTIATE_TEST_SUITE_P(Locales, LanguagesTest,
                         ::testing::Values(LocaleCase{std::nullopt, "en", "en", "Loading..."},
                                           LocaleCase{"fr-CA", "fr", "fr", "Chargement..."},
                                           LocaleCase{"FR-ca", "FR", "en", "Loading..."},
                                           LocaleCase{"de-DE", "de", "en", "Loading..."}),
                         [](const ::testing::TestParamInfo<LocaleCase>& info) {
                             std::string name = info.param.locale.value_or("absent");
                             // GoogleTest does not accept a dash in a test name, so "fr-CA"
                             // becomes "fr_CA".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_F(LanguagesTest, RefreshLanguageAppliesTheChosenTextsAgain) {
    StartWithLocale("fr-FR");
    auto& loading = Get<engine::Text>("LoadingText");
    auto& warning = Get<engine::Text>("WarningMessage");
    EXPECT_EQ(warning.text, "Pas d'internet");
    // Overwriting the label first proves that the refresh writes the text again and that it did
    // not simply stay from the start.
    loading.text = "changed";
    LanguageManager::Instance->RefreshLanguage();
    EXPECT_EQ(loading.text, "Chargement...");
}

TEST_F(LanguagesTest, TheChosenRecordsAreTheConfigurationsOwn) {
    StartWithLocale("fr-FR");
    auto& greenScreen = GamedayProgram::Config::Instance->ConfigModel.greenScreen;
    const LanguageManager& language = *LanguageManager::Instance;
    // Addresses are compared, not values: a copy would hold equal texts but miss the later edit to
    // the configuration made below.
    EXPECT_EQ(&language.strings(), &greenScreen.strings.fr);
    EXPECT_EQ(&language.textures(), &greenScreen.assets.fr);
    EXPECT_EQ(&language.playersDetail(), &greenScreen.players.fr);

    greenScreen.strings.fr.loading = "Patientez...";
    LanguageManager::Instance->RefreshLanguage();
    EXPECT_EQ(Get<engine::Text>("LoadingText").text, "Patientez...") << "a change to the configuration is shown";
}

TEST(LanguageManagerAloneTest, WithoutAConfigurationHolderNothingIsApplied) {
    kestro::test::TestWorld world;
    engine::Text* label = nullptr;
    // The scene is built by hand so that it has a LanguageManager and a picker but no
    // configuration holder. The label pointer is set by this builder and can be used only after
    // the scene has loaded.
    world.engine().RegisterScene(3, "Languages", [&](engine::Scene& scene) {
        scene.CreateGameObject("LanguageManager").AttachComponent<LanguageManager>();
        auto& text = scene.CreateGameObject("Label");
        label = &text.AttachComponent<engine::Text>();
        label->text = "scene text";
        text.AttachComponent<LangPicker>().currAsset = AllAssets::loadingTxt;
    });
    world.engine().LoadSceneNow(3);
    world.TickFor(1.0);
    EXPECT_TRUE(world.log().Contains("Config Null"));
    EXPECT_EQ(label->text, "scene text");
}

}  // namespace

}  // namespace kestro::test
