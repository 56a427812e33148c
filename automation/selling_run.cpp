#include "automation/selling_run.h"

namespace fr {

void sellFish(const WorkerContext&, WindowHandle, DeviceContext) {}

}  // namespace fr
