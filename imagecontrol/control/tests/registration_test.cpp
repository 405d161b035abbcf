#include <gtest/gtest.h>
#include "host.h"
TEST(Registered, Placeholder) {}
TEST(Unregistered, Placeholder) {}
