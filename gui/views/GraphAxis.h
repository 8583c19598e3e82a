#pragma once

// The axes of the two graphs, as the graph operations and the zoom dialog name them.
enum GraphAxis {
    TimeAxis = 0,       // the bottom axes of both graphs, scaled together
    HumidityAxis = 1,   // left axis of the humidity graph
    TemperatureAxis = 2 // left axis of the temperature graph
};
