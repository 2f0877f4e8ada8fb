#include "QVTaskDetailController.h"

#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "services/Pedometer.h"
#include "ui/View.h"

#include <memory>

QVTaskDetailController::QVTaskDetailController() = default;

void QVTaskDetailController::setDetailTaskUserModel(const QVTaskUserModel& model) {
  detailTaskUserModel_ = model;
  setTitle(model.task_name);
}

void QVTaskDetailController::viewDidLoad() { view()->setBackgroundColor(ui::Color::white()); }

void QVTaskDetailController::readYesterdaySportDataOfSensor() {
  const fnd::Date today = fnd::startOfDay(fnd::now());
  const fnd::Date yesterday = fnd::startOfDay(fnd::now() - 86400);
  // Nobody holds a catch-up page but its own query.
  auto self = std::static_pointer_cast<QVTaskDetailController>(shared());
  svc::Pedometer().queryStepCount(yesterday, today,
                                  [self](const svc::PedometerData* data, const svc::PedometerError*) mutable {
                                    std::optional<int64_t> steps;
                                    if (data) steps = data->numberOfSteps;
                                    // The page goes on the main thread, whoever lets go of it last.
                                    fnd::dispatchMain([self = std::move(self), steps] { self->yesterdaySteps_ = steps; });
                                  });
}
