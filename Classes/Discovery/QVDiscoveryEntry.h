#pragma once
// What the discovery subsystem offers the others: the health assistant's list and the article
// page. Nothing else of Discovery/ is theirs to include.
#include <memory>
#include <string>

namespace ui {
class ViewController;
}

// "健康助手".
std::shared_ptr<ui::ViewController> QVMakeHealthAssistantPage();
// The article page showing `url`.
std::shared_ptr<ui::ViewController> QVMakeArticlePage(std::string url);
