// Every test process pins its own platform and locale, so it runs alike on a desk and in CI.
#pragma once

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <cstdlib>

#define TAINOR_OFFSCREEN_TEST_MAIN(TestClass)       \
  int main(int argc, char* argv[]) {                \
    qputenv("QT_QPA_PLATFORM", "offscreen");        \
    QLocale::setDefault(QLocale(QLocale::Russian)); \
    QApplication app(argc, argv);                   \
    TestClass test;                                 \
    return QTest::qExec(&test, argc, argv);         \
  }
