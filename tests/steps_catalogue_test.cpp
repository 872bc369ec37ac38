// The catalogue as the program checks it before any run: every step from 1 to
// the last, in order, none without statements.
#include <gtest/gtest.h>

#include "steps/catalogue.h"

TEST(Catalogo, TemTodosOsPassosEmOrdemENenhumVazio) {
    const auto& cat = steps::catalogo();
    ASSERT_EQ(cat.size(), static_cast<size_t>(steps::kUltimaVersao));
    for (int n = 1; n <= steps::kUltimaVersao; ++n) {
        EXPECT_EQ(cat[n - 1].number, n);
        EXPECT_FALSE(cat[n - 1].items.empty()) << "passo " << n;
    }
}
