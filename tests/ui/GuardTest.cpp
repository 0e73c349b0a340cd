/*
 * Runs handlers through Guarded, which returns true only when the handler finishes, and checks
 * through the scripted user interface that each throw shows one error, except EAbort, which
 * cancels silently.
 */
#include "ui/Guard.h"
#include "foundation/Errors.h"
#include "support/KelvoTest.h"

#include <new>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

class GuardTest : public TKelvoTest {};

TEST_F(GuardTest, ShowsWhatAHandlerRaisesAndNothingForASilentCancel) {
    EXPECT_TRUE(Guarded([] {}));
    EXPECT_FALSE(Guarded([] { throw EKelvoError(u"Enter project name"_s); }));
    EXPECT_FALSE(Guarded([] { throw EAbort(); }));
    EXPECT_FALSE(Guarded([] { throw std::runtime_error("bad"); }));
    EXPECT_FALSE(Guarded([] { throw 42; }));
    EXPECT_FALSE(Guarded([] { throw std::bad_alloc(); }));
    using K = TScriptedUserInterface::TKind;
    // Four entries for five throws: EAbort adds none, an int gets the generic text and bad_alloc
    // its own memory message.
    const QVector<TScriptedUserInterface::TEntry> expected = {
        {K::Error, u"Enter project name"_s},
        {K::Error, u"bad"_s},
        {K::Error, u"Unexpected error"_s},
        {K::Error, u"Not enough memory: the operation was stopped"_s}};
    EXPECT_EQ(ui.Take(), expected);
}

} // namespace
