// The SMS code screen shared by registration and recovery: its countdown and resend
// control, the code check with its delayed acceptance, and the wrong-number wait.
#include <set>

#include "account/sms_countdown.h"
#include "tests/account/account_fixture.h"

using namespace account_test;

namespace {

const std::string kCode = P + "forgotsms/card/code/field";
const std::string kCountdown = P + "forgotsms/card/countdown";
const std::string kTime = P + "forgotsms/card/countdown/time";
const std::string kResend = P + "forgotsms/card/resend";
const std::string kRight = P + "forgotsms/card/right";
const std::string kWrong = P + "forgotsms/card/wrong";

// Fractions are cut off, not rounded: 119.99 seconds read "1:59" and 59.5 read "0:59".
TEST(CountdownText, WholeMinutesAndTwoDigitSeconds) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{120, "2:00"}, {119.99, "1:59"}, {60, "1:00"}, {59.5, "0:59"}, {10.2, "0:10"}, {1.0, "0:01"}};
    for (auto& c : cases) EXPECT_EQ(shop::account::countdownText(c.seconds), c.text) << c.seconds;
}

// The tests start with the registration code stored, the screen just up and the countdown not yet
// ticking. Those on recovery switch the controller over by calling settrue.
struct SmsScreen : MainScene {
    // Registration: number sent, code "48213" on its way, the code screen up.
    void SetUp() override {
        MainScene::SetUp();
        showSubPanel(1);
        tap(P + "login/register");
        type(P + "register/card/phone/field", "09351112233");
        tap(P + "register/send");
        answer("/sendsms", reply("200", "48213"));
        // Up to the frame the screen appears in; its first tick comes with the next one.
        for (int i = 0; i < 60 && !active(P + "forgotsms"); ++i) f.frames();
        ASSERT_TRUE(active(P + "forgotsms"));
    }
    // The countdown is held in the app's shared state, not in the screen, so the number form and
    // the code screen read the same value.
    shop::account::SmsCountdown& countdown() { return f.app->state().get<shop::account::SmsCountdown>(); }
};

TEST_F(SmsScreen, CountsDownFromTwoMinutesAndStopsAtOneSecondWithTheResendControl) {
    f.frames();
    EXPECT_EQ(text(kTime), "2:00");
    EXPECT_TRUE(active(kCountdown));
    EXPECT_FALSE(active(kResend));
    // Seeded with the first text because the loop steps before it records; "2:00" could otherwise
    // be missed.
    std::set<std::string> seen{text(kTime)};
    std::string last;
    // The limit is 130 seconds at 60 frames each, ten more than the countdown starts with, so a
    // resend control that never appears fails the test instead of hanging it.
    for (int i = 0; i < 130 * 60 && !active(kResend); ++i) {
        f.frames();
        seen.insert(text(kTime));
        // Also taken in the frame that brings up the resend control, so it ends as the text the
        // countdown stopped on.
        last = text(kTime);
    }
    EXPECT_TRUE(active(kResend));
    EXPECT_FALSE(active(kCountdown));
    EXPECT_EQ(last, "0:01");
    EXPECT_EQ(seen.count("1:00"), 1u);
    EXPECT_EQ(seen.count("0:00"), 0u) << "the text never reaches zero";
    // "2:00" is one text and "1:59" down to "0:01" are 119 more, which makes 120. A skipped second
    // would lower the count.
    EXPECT_EQ(seen.size(), 120u) << "every second from 2:00 to 0:01 was shown";
    f.run(3);
    EXPECT_EQ(text(kTime), "0:01");
    EXPECT_TRUE(controller<shop::forgot>().timercheck);
}

TEST_F(SmsScreen, TheCountdownFollowsScaledTime) {
    const double before = countdown().timer;
    f.app->time().timeScale = 0.5;
    f.run(10);
    // At half speed, ten seconds of running take five off the timer. The tolerance of 0.05 equals
    // three frames at 60 per second.
    EXPECT_NEAR(countdown().timer, before - 5, 0.05);
}

TEST_F(SmsScreen, ResendAsksAgainAndRestartsTheSharedCountdown) {
    // From 120 down to the stop at 1 takes 119 seconds, so 121 leaves a small margin.
    f.run(121);
    ASSERT_TRUE(active(kResend));
    tap(kResend);
    // The first of the two requests was sent in SetUp.
    ASSERT_EQ(countTo("/sendsms"), 2);
    EXPECT_EQ(f.transport.requestsTo("/sendsms").back().field("type"), "0");
    EXPECT_EQ(f.transport.requestsTo("/sendsms").back().field("phone"), "09351112233");
    f.frames();
    // The request is still unanswered here: the countdown restarts on the tap, not on the reply.
    EXPECT_EQ(text(kTime), "2:00") << "the next tick re-arms at once";
    EXPECT_FALSE(active(kResend));
    EXPECT_TRUE(active(kCountdown));
    answer("/sendsms", reply("200", "77777"));
    f.run(0.6);
    // The new code replaces "48213" from the first reply.
    EXPECT_EQ(f.credentials.get("verifynumber"), "77777");
    EXPECT_TRUE(active(P + "forgotsms"));
}

TEST_F(SmsScreen, ResendInRecoveryAsksForARecoveryCode) {
    // SetUp came in through registration; this call switches the screen to recovery. The resend
    // then asks with type "1" and takes its number from the recovery form, not from the
    // registration form.
    controller<shop::forgot>().settrue();
    type(P + "forgotPassField/card/phone/field", "09121234567");
    f.run(121);
    tap(kResend);
    EXPECT_EQ(f.transport.requestsTo("/sendsms").back().field("type"), "1");
    EXPECT_EQ(f.transport.requestsTo("/sendsms").back().field("phone"), "09121234567");
}

TEST_F(SmsScreen, CodeCheck) {
    // Only a code of exactly five characters is judged: four or six raise no mark, and "48214"
    // against the stored "48213" is wrong. The empty input comes last and shows that the wrong
    // mark disappears again.
    struct Case {
        std::string typed;
        bool right, wrong;
    } cases[] = {{"4821", false, false}, {"482130", false, false}, {"48214", false, true}, {"", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type(kCode, c.typed);
        f.frames();
        EXPECT_EQ(active(kRight), c.right);
        EXPECT_EQ(active(kWrong), c.wrong);
    }
    // Ten times the acceptance delay, so a pending acceptance would have shown itself.
    f.run(5);
    EXPECT_TRUE(active(P + "forgotsms")) << "a wrong code only marks; any number of tries";
    EXPECT_FALSE(active(P + "complete"));
}

TEST_F(SmsScreen, TheRightCodeHeldForManyFramesIsAcceptedOnce) {
    type(kCode, "48213");
    f.frames();
    EXPECT_TRUE(active(kRight));
    EXPECT_FALSE(active(kWrong));
    EXPECT_TRUE(loadingShown());
    // 0.4 seconds are still short of the half-second delay; the further 0.15 take it past.
    f.run(0.4);
    EXPECT_TRUE(active(P + "forgotsms"));
    f.run(0.15);
    EXPECT_FALSE(active(P + "forgotsms"));
    EXPECT_FALSE(loadingShown());
    EXPECT_TRUE(active(P + "complete"));
    EXPECT_FALSE(f.app->scene()->behaviourByClass("forgot")->isRunning("acceptance"));
    // Shown again with the code still there: one more acceptance, not a backlog of them.
    setActive(P + "forgotsms", true);
    setActive(P + "complete", false);
    // Long enough for several half-second acceptances to run one after another, had they piled up
    // while the code was held.
    f.run(2);
    EXPECT_TRUE(active(P + "complete"));
    EXPECT_EQ(countTo("/login"), 0) << "registration logs in only after the account exists";
}

TEST_F(SmsScreen, RecoveryAcceptanceOpensTheNewPasswordFormAndLogsInByCode) {
    controller<shop::forgot>().settrue();
    // The login by code takes its number from this key, spelled with a double "e", and not from
    // "phone", where registration keeps its own.
    f.prefs.setString("phonee", "09121234567");
    type(kCode, "48213");
    f.run(0.6);
    EXPECT_TRUE(active(P + "newpass"));
    EXPECT_FALSE(active(P + "complete"));
    ASSERT_EQ(countTo("/login"), 1);
    const auto r = f.transport.requestsTo("/login").back();
    EXPECT_EQ(r.field("phone"), "09121234567");
    EXPECT_EQ(r.field("token"), "48213");
    // The field must be absent altogether; the typed code stands in for the password.
    EXPECT_FALSE(r.hasField("password"));
}

TEST_F(SmsScreen, WrongNumberSendsTheCustomerBackToAWaitingNumberForm) {
    f.run(30);  // 1:30 left
    // A partial code is left in the field so that the check for an empty one afterwards proves
    // something.
    type(kCode, "482");
    tap(P + "forgotsms/card/wrongnumber");
    EXPECT_FALSE(active(P + "forgotsms"));
    EXPECT_EQ(text(kCode), "");
    EXPECT_TRUE(active(P + "register"));
    EXPECT_TRUE(active(P + "register/card/countdown"));
    auto* send = node(P + "register/send")->get<platform::Button>();
    EXPECT_FALSE(send->interactable);
    const double before = countdown().timer;
    f.run(10);
    EXPECT_NEAR(countdown().timer, before - 10, 0.05) << "the same countdown runs on";
    // The line shows the time left before the last frame's step.
    EXPECT_EQ(text(P + "register/card/countdown/time"), shop::account::countdownText(countdown().timer + 1.0 / 60));
    // A tap while waiting does nothing.
    tap(P + "register/send");
    EXPECT_EQ(countTo("/sendsms"), 1);
    // About 40 seconds have passed, which leaves 80. Reaching the stop at 1 takes 79 more, so 85
    // is enough to end the wait.
    f.run(85);
    EXPECT_FALSE(active(P + "register/card/countdown"));
    EXPECT_TRUE(send->interactable);
    EXPECT_FALSE(controller<shop::forgot>().wrongCheck);
    // The number is not typed again: the form kept it during the wait, so the tap sends at once.
    tap(P + "register/send");
    EXPECT_EQ(countTo("/sendsms"), 2);
}

TEST_F(SmsScreen, BackingOutOfTheWaitingFormEndsTheWait) {
    tap(P + "forgotsms/card/wrongnumber");
    ASSERT_TRUE(controller<shop::forgot>().wrongCheck);
    tap(P + "register/back");
    EXPECT_FALSE(controller<shop::forgot>().wrongCheck);
    // The button is usable although nearly the whole countdown is left. Going back ends the wait
    // and also clears the number.
    EXPECT_TRUE(node(P + "register/send")->get<platform::Button>()->interactable);
    EXPECT_FALSE(active(P + "register/card/countdown"));
    EXPECT_EQ(text(P + "register/card/phone/field"), "");
    EXPECT_TRUE(active(P + "login"));
}

TEST_F(SmsScreen, TheCountdownIsOneValueForTheWholeAppAndEachSceneStartResetsIt) {
    f.run(20);
    EXPECT_NEAR(countdown().timer, 100, 0.1);
    // Another app in the same process keeps its own.
    testing_support::AppFixture other;
    // Exactly 120, with no tolerance, because this second app has not run a frame.
    EXPECT_EQ(other.app->state().get<shop::account::SmsCountdown>().timer, 120);
    f.app->scenes().open("main");
    // Two frames take about 0.03 seconds off the fresh 120, well within the tolerance. Without the
    // reset the timer would still be near 100.
    f.frames(2);
    EXPECT_NEAR(countdown().timer, 120, 0.1);
}

}  // namespace
