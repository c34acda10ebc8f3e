#pragma once

// The two appearances every colour of the app has a value for.
enum class ColorScheme { light, dark };
