/*
 * Builds the two discovery pages other subsystems may open: the health assistant list as a grouped
 * table, and the in-app article page loaded with the given address.
 */
#include "Discovery/QVDiscoveryEntry.h"

#include "Discovery/QVHealthAssistantController.h"
#include "Discovery/QVScrollViewInfoController.h"

std::shared_ptr<ui::ViewController> QVMakeHealthAssistantPage() {
  return std::make_shared<QVHealthAssistantController>(ui::TableViewStyle::Grouped);
}

std::shared_ptr<ui::ViewController> QVMakeArticlePage(std::string url) {
  auto page = std::make_shared<QVScrollViewInfoController>();
  page->setUrlstr(std::move(url));
  return page;
}
