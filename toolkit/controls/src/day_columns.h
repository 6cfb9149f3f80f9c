// The month calendar's seven day columns, which the weekday bar and the day
// boxes share so that each name stands over its days.
#pragma once

// Seven column edges over a width, as fractions of it.
const double kDayColumns[8] = {0, 0.143, 0.286, 0.429, 0.572, 0.715, 0.858, 1.0};
