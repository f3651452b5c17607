/*
 * Holds the fixed texts of the account forms, grouped by the flow that shows them. They are plain
 * `const char*`, so a text can stand directly in a FormRule row, where null means no message.
 * Being inline constexpr, they can be included in several source files without clashing
 * definitions.
 */
#pragma once
// The Persian texts the account screens show, each exactly as the customer reads it.
namespace shop::account::msg {

// Shared by several forms.
inline constexpr const char* kFillAll = "لطفا قسمت های خالی را تکمیل نمایید.";
inline constexpr const char* kEnterPassword = "لطفا کلمه عبور خود را وارد نمایید.";
inline constexpr const char* kEnterName = "لطفا نام خود را وارد نمایید.";
// Shown by mobileNumberPasses() for an empty number; the wording says "first", unlike
// kEnterNumber.
inline constexpr const char* kEnterNumberFirst = "ابتدا شماره موبایل خود را وارد نمایید.";
// Recovery shows this when the code request is answered with "400".
inline constexpr const char* kTooManyCodes =
    "تعداد دفعات مجاز برای ارسال به اتمام رسیده است، لطفا کمی بعد مجددا تلاش نمایید.";
// Also asks the customer to try again, which kRequestFailed does not.
inline constexpr const char* kRequestFailedRetry = "درخواست با خطا مواجه گردید، لطفا مجددا تلاش نمایید.";
// In recovery, acknowledging this message goes on to the login.
inline constexpr const char* kPasswordChanged = "کلمه عبور با موفقیت تغییر یافت.";

// Login.
inline constexpr const char* kEnterNumberAndPassword = "لطفا شماره موبایل و کلمه عبور خود را وارد نمایید.";
inline constexpr const char* kEnterNumber = "لطفا شماره موبایل خود را وارد نمایید.";
// Names number and password together, without telling which one was wrong.
inline constexpr const char* kWrongNumberOrPassword = "شماره موبایل یا کلمه عبور وارد شده صحیح نمی باشد.";

// Registration.
inline constexpr const char* kAlreadyRegistered = "شما قبلا ثبت نام کرده اید!";
inline constexpr const char* kEnterPasswordAgain = "لطفا کلمه عبور خود را مجددا وارد نمایید.";
inline constexpr const char* kRepeatDiffers = "تکرار کلمه عبور با کلمه عبور یکسان نیست.";

// Recovery.
inline constexpr const char* kNoSuchCustomer = "کاربری با این شماره موبایل یافت نشد.";
// The recovery texts say "کلمه عبور" for password, while the password change texts below say "رمز
// عبور".
inline constexpr const char* kEnterNewPassword = "لطفا کلمه عبور جدید را وارد نمایید.";
// Recovery also shows this for two equal passwords of four characters or fewer.
inline constexpr const char* kNewPasswordsDiffer = "کلمه عبور و تکرار کلمه عبور با یکدیگر یکسان نیست.";
inline constexpr const char* kEnterNewPasswordAgain = "لطفا تکرار کلمه عبور جدید را وارد نمایید.";
// Shown when the shop answers the new password with a status other than "200".
inline constexpr const char* kRequestFailed = "درخواست با خطا مواجه گردید.";

// Password change.
inline constexpr const char* kEnterCurrent = "لطفا رمز عبور فعلی خود را وارد نمایید.";
inline constexpr const char* kEnterNew = "لطفا رمز عبور جدید خود را وارد نمایید.";
inline constexpr const char* kEnterNewAgain = "لطفا رمز عبور جدید خود را مجددا وارد نمایید.";
inline constexpr const char* kCurrentWrong = "رمز عبور فعلی صحیح نمی باشد.";
// Asks for a different new password as well as naming the reason.
inline constexpr const char* kNewEqualsCurrent =
    "رمز عبور جدید با رمز عبور فعلی برابر است، لطفا رمز عبور جدید دیگری انتخاب نمایید.";

// Profile and address.
inline constexpr const char* kEditInformation = "ویرایش اطلاعات";
inline constexpr const char* kEnterLastName = "لطفا نام خانوادگی خود را وارد نمایید.";
inline constexpr const char* kEnterEmail = "لطفا پست الکترونیک خود را وارد نمایید.";
inline constexpr const char* kProfileSaved = "اطلاعات شما با موفقیت تغییر یافت.";
inline constexpr const char* kEnterLandline = "لطفا تلفن ثابت خود را وارد نمایید.";
inline constexpr const char* kPickProvince = "لطفا استان محل سکونت خود را انتخاب نمایید.";
inline constexpr const char* kPickCity = "لطفا شهر محل سکونت خود را انتخاب نمایید.";
inline constexpr const char* kEnterAddress = "لطفا آدرس پستی محل سکونت خود را به طور دقیق وارد نمایید.";
inline constexpr const char* kEnterPostalCode = "لطفا کد پستی خود را وارد نمایید.";
// Says the information was recorded, where kProfileSaved says it was changed.
inline constexpr const char* kAddressSaved = "اطلاعات شما با موفقیت ثبت گردید.";
inline constexpr const char* kAddAddress = "افزودن آدرس";
inline constexpr const char* kEditAddress = "ویرایش آدرس";

}  // namespace shop::account::msg
