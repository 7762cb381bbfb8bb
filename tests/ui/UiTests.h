#pragma once
// The widget test classes, each registered by its own file.

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

using UiTestFactory = std::function<std::unique_ptr<QObject>()>;

std::vector<UiTestFactory>& ui_test_classes();

template <typename T>
struct RegisterUiTest {
    RegisterUiTest() { ui_test_classes().push_back([] { return std::make_unique<T>(); }); }
};
