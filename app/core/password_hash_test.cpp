#include "app/core/password_hash.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(PasswordHashTest, MatchesOnlyItsOwnPassword) {
  const std::string hash = MakePasswordHash("6093");
  EXPECT_EQ(hash.rfind("pbkdf2-sha256$", 0), 0u) << hash;
  // The password never stands in the text. It is told by letters no hex
  // digit is: "6093" itself turns up in a random salt or hash now and then.
  const std::string lettered = MakePasswordHash("kura-6093");
  EXPECT_EQ(lettered.find("kura-6093"), std::string::npos) << lettered;
  EXPECT_TRUE(PasswordMatchesHash("6093", hash));
  for (const char* other : {"", "609", "60930", " 6093", "6094"}) EXPECT_FALSE(PasswordMatchesHash(other, hash)) << other;
  // A fresh salt each time: the same password never gives the same text.
  EXPECT_NE(MakePasswordHash("6093"), hash);
}

TEST(PasswordHashTest, AKnownVectorAndDamagedTextsLetNobodyIn) {
  // PBKDF2-HMAC-SHA256 of "password" with salt "salt", one iteration
  // (the published test vector), as the settings text writes it.
  const std::string known =
      "pbkdf2-sha256$1$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b";
  EXPECT_TRUE(PasswordMatchesHash("password", known));
  EXPECT_FALSE(PasswordMatchesHash("Password", known));
  const char* damaged[] = {
      "",
      "password",
      "pbkdf2-sha256$1$73616c74",
      "md5$1$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b",
      "pbkdf2-sha256$0$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b",
      "pbkdf2-sha256$-1$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b",
      "pbkdf2-sha256$99999999999$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b",
      "pbkdf2-sha256$1$7361zz74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b",
      "pbkdf2-sha256$1$73616c74$120f",
      "pbkdf2-sha256$1$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17",
      "pbkdf2-sha256$1$$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b",
  };
  for (const char* text : damaged) EXPECT_FALSE(PasswordMatchesHash("password", text)) << text;
}

}  // namespace
}  // namespace app
