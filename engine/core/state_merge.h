// The shared states of a stage made of stages that its children write through: one current
// and one default state merged from the stage's own and every child's, handed to all of them.
#pragma once

class GPeripheralComposite;

// Builds two new states (key 243) from the composite's own states and then each child's, in
// child order (a later child's value wins), makes them the composite's states and gives the
// same two objects to every child.
void ShareMergedStates(GPeripheralComposite& composite);
