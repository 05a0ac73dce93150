export { DirectorsView, DIRECTOR_POSITIONS, type DirectorsViewProps } from './DirectorsView';
