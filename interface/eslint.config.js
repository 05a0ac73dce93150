// The interface's lint rules: typescript-eslint's type-checked recommended set over every
// TypeScript file (the program, its unit tests and the browser and window tests), React's rules
// of hooks over the components, and jsx-a11y's recommended rules over the markup.
import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import jsxA11y from 'eslint-plugin-jsx-a11y';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

export default defineConfig(
  // What is built, installed or a page script that the tests load into a page as it is.
  { ignores: ['dist/', 'node_modules/', 'tests/page/'] },
  {
    files: ['**/*.{ts,tsx}'],
    extends: [js.configs.recommended, tseslint.configs.recommendedTypeChecked],
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
      globals: { ...globals.browser, ...globals.node },
    },
    rules: {
      // Errors travel as text: a call to the core rejects with the core's own text, and a
      // screen's write throws the text the form then shows.
      '@typescript-eslint/only-throw-error': 'off',
      '@typescript-eslint/prefer-promise-reject-errors': 'off',
    },
  },
  // Hooks live in .ts files too (useModalDialog, useScrollRegion).
  { files: ['**/*.{ts,tsx}'], extends: [reactHooks.configs.flat.recommended] },
  {
    files: ['**/*.{ts,tsx}'],
    rules: {
      // It tells where the React Compiler skips a component; the build runs no compiler.
      'react-hooks/incompatible-library': 'off',
    },
  },
  {
    files: ['**/*.tsx'],
    extends: [jsxA11y.flatConfigs.recommended],
    rules: {
      // The recommended options, and Escape pressed in an inline panel (a section) or in the
      // menu (an aside) heard where it bubbles to, as the recommended set allows for a dialog.
      'jsx-a11y/no-noninteractive-element-interactions': [
        'error',
        {
          ...jsxA11y.flatConfigs.recommended.rules['jsx-a11y/no-noninteractive-element-interactions'][1],
          section: ['onKeyDown'],
          aside: ['onKeyDown'],
        },
      ],
    },
  },
  {
    files: ['**/*.js'],
    extends: [js.configs.recommended],
    languageOptions: { globals: globals.node },
  },
);
