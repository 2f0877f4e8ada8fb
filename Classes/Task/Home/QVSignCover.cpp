/*
 * Shows and removes a translucent dimming view on the key window. hide finds covers by their type,
 * not by a kept pointer, so it removes however many were shown.
 */
#include "Task/Home/QVSignCover.h"

#include "ui/Application.h"
#include "ui/Window.h"

#include <vector>

std::shared_ptr<QVSignCover> QVSignCover::show() {
  auto cover = std::make_shared<QVSignCover>(ui::Application::screenBounds());
  cover->setIdentifier("signCover");
  cover->setBackgroundColor(ui::Color::black().withAlpha(0.6f));
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(cover);
  return cover;
}

void QVSignCover::hide() {
  ui::Window* window = ui::Application::shared().keyWindow();
  if (!window) return;
  // The covers are collected first and removed afterwards, so the list being walked is never
  // changed during the walk.
  std::vector<std::shared_ptr<ui::View>> covers;
  for (const auto& v : window->subviews())
    if (dynamic_cast<QVSignCover*>(v.get())) covers.push_back(v);
  for (const auto& v : covers) v->removeFromSuperview();
}
