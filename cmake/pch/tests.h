// Precompiled once for every test. Qt Test's own headers stay out: they read the test's folder from
// a definition that differs from one folder of tests to the next.
#pragma once

#include "gui.h"

#include <QTemporaryDir>
