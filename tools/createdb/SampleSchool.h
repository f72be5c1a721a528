#pragma once

#include <QString>

// Fills a freshly made database with a small school, so that a new user
// sees every window at work: a dozen teachers, the ten subjects, four classes
// with full weeks, and one real double booking. Throws db::DbError.
void fillSampleSchool(const QString &folder);
