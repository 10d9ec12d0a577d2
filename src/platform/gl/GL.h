#pragma once
// The one place that chooses the OpenGL headers: the compatibility-profile
// API with every entry point declared, linked directly against the GL vendor
// dispatch library (no loader of our own).

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
